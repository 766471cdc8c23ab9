#include <cstdio>

int main()
{
    std::puts("Velumo: the cipher is built; the window is not there yet.");
    return 0;
}
