#include "collect/Frame.hpp"
