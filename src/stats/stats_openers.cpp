#include "stats_openers.h"
