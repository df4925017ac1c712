// The windows' interfaces as the operation controllers see them, and their creation hooks (dcgviews.h).
#include "client/comgui/dcgviews.h"

DcgViews dcgViews = {};

DcgPolicyView::~DcgPolicyView() {}
DcgProgressView::~DcgProgressView() {}
DcgFailedView::~DcgFailedView() {}
DcgOperationView::~DcgOperationView() {}
DcgBackupView::~DcgBackupView() {}
DcgArchiveView::~DcgArchiveView() {}
DcgArchiveDeleteView::~DcgArchiveDeleteView() {}
DcgRestoreView::~DcgRestoreView() {}
DcgRetrieveView::~DcgRetrieveView() {}
