// blattwerk-import: makes a new form from a PDF file or a picture, its
// fields taken from the file. No window, no single-instance lock.
#include "export/importcommand.h"
#include "export/toolstart.h"

int main(int argc, char** argv)
{
    return blw::RunTool(argc, argv, blw::RunImportCommand);
}
