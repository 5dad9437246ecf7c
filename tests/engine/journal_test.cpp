#include "engine/engine_fixture.h"
