#include "RegisterAll.h"

int main() {
    refit::registerAll();
    return 0;
}
