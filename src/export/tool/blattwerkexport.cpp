// blattwerk-export: writes stored filled copies, or a form filled with the
// rows of a CSV file, to PDF files. No window, no single-instance lock.
#include "export/exportcommand.h"
#include "export/toolstart.h"

int main(int argc, char** argv)
{
    return blw::RunTool(argc, argv, blw::RunExportCommand);
}
