// An include that points up: the layering check must refuse it.
#include "platform/processes.hpp"
