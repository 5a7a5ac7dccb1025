// A Moodle XML question bank, as `izpit-content import --format moodle` reads it: see bank_fuzz.h.
#define IZPIT_BANK_FORMAT Moodle
#include "bank_fuzz.h"
