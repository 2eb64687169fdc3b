// MIGRAL: converts an OPUS 1.1x user file into a SIMPLEX 1.0x user list. The program takes no
// options; everything it needs comes from the operator's two replies.

#include "program.hpp"

int main() {
  migral::runProgram();
}
