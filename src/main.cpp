/*
 * Hands the command line to ProcessEntry::main; main itself returns zero.
 */
#include "gui/ProcessEntry.h"

int main(int argc, char **argv)
{
    ProcessEntry::main(argc, argv);
}
