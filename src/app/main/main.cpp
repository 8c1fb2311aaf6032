#include <cstdio>

int main() {
    std::puts("pavoro");
    return 0;
}
