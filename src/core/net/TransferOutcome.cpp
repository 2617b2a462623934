/*
 * Builds the outcome of a failed request, with its text in both responseInfo and errorText, and
 * tells completed ones apart.
 */
#include "core/net/TransferOutcome.h"

#include "core/net/Inet.h"

TransferOutcome TransferOutcome::failed(int code, const QString &text)
{
    TransferOutcome outcome;
    outcome.state = icError;
    outcome.responseCode = code;
    outcome.responseInfo = text;
    outcome.errorText = text;
    return outcome;
}

bool TransferOutcome::completed() const
{
    return state == icResponseCompleted;
}
