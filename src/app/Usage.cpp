#include "app/Usage.h"

const char UsageText[] =
    "Usage: tvlistor GRABFILE DESTFILE [0|1|2]\n"
    "       tvlistor --list-channels [FILE]\n"
    "       tvlistor --grabber ...  (the XMLTV grabber tv_grab_zz_tvlistor; see --grabber --help)\n"
    "       tvlistor            (the window program)\n"
    "\n"
    "Grabs the EPG of the channels listed in GRABFILE from the DVBViewer Media Server named in\n"
    "tvlistor.ini (beside the executable) and writes it as one XMLTV file DESTFILE.\n"
    "The third argument selects the EPG kind: 0 DVB (default), 1 MHW, 2 Extern.\n"
    "A name without a folder is taken from the program's folder.\n"
    "The run log is written to GRABFILE.LOG. Exit code 0 when the grab succeeded, 1 otherwise.\n"
    "\n"
    "--list-channels writes a grab file of every channel the server lists, favourites first, to\n"
    "FILE (named as GRABFILE is) or to standard output; delete the lines you do not want to grab.\n"
    "\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n";
