#include <cstdio>

int main() {
    std::puts("Tellbrook: the copy engine is built; its windows are not yet.");
    return 0;
}
