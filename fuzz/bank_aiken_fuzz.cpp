// A Aiken question bank, as `izpit-content import --format aiken` reads it: see bank_fuzz.h.
#define IZPIT_BANK_FORMAT Aiken
#include "bank_fuzz.h"
