#pragma once

#include <QString>

// The user guide the window opens: "Tvlistor.html" in the program folder.
QString HelpFileName();
