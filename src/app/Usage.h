#pragma once

// The command line in short: what --help prints and what follows an argument error.
extern const char UsageText[];
