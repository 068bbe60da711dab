#include "class_AxEventCounter.h"
