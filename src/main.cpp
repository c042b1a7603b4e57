// Start-up: the single-instance guard first, then the program.
#include "app/blattwerkapp.h"

int main(int argc, char** argv)
{
    return BlattwerkMain(argc, argv);
}
