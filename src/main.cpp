// Start-up: the single-instance guard first, then the program. At the end
// a watch left hanging in the database client ends with the process.
#include "app/blattwerkapp.h"
#include "support/processend.h"

int main(int argc, char** argv)
{
    return nvx::EndProcess(BlattwerkMain(argc, argv));
}
