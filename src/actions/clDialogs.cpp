/*
 * Blanks a notice for reuse by assigning a default-built one over it.
 */
#include "clDialogs.h"

void ResetNoticeDialog(TNoticeRequest &Request)
{
    const bool Checked = Request.VerificationChecked;
    Request = TNoticeRequest();
    Request.VerificationChecked = Checked;
}
