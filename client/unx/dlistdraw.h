// The row renderer of the tree and list views: a window creates one per node type and installs it in its tree,
// which hands it to the views and deletes it with the tree. Only what the tree model needs of it is here: the
// tree keeps it and deletes it through its virtual destructor. The drawing operations come with the views.
#pragma once

class DListDrawingEngineBase {
public:
    DListDrawingEngineBase() = default;
    DListDrawingEngineBase(const DListDrawingEngineBase &) = delete;
    DListDrawingEngineBase &operator=(const DListDrawingEngineBase &) = delete;
    virtual ~DListDrawingEngineBase() = default;
};
