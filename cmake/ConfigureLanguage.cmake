# cmake -DSOURCE=<file> -DOUTPUT=<file> -DWEB_ADDRESS=<address> -P ConfigureLanguage.cmake
#
# Writes one shipped language file with the web address in place of its placeholder. Only
# that one placeholder is replaced: a translation may hold any other text, "@" and "${"
# included, and it is written byte for byte as it stands.
file(READ ${SOURCE} text)
string(REPLACE "@TELLBROOK_WEB_ADDRESS@" "${WEB_ADDRESS}" text "${text}")
file(WRITE ${OUTPUT} "${text}")
