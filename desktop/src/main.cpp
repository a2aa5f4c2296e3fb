// The process entry: everything happens in run().
#include "lib.hpp"

int main() { larkspan::run(); }
