#pragma once

// Gives the message box the button captions of the selected language: OK, Cancel, Yes and
// No from the language; Abort, Retry, Ignore and Help stay English in every language.
void StoreMessageBoxCaptions();
