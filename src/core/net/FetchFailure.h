#pragma once

#include <QString>

class Inet;

// Why the last OpenURL of the component brought no body, as a clause for a sentence: the
// server's status when it answered, the transfer's own reason when nothing came.
QString FetchFailure(const Inet &inet);
