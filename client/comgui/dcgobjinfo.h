// The texts of the object information window for one tree node: name, path, kind, size, management class and
// four dates, each "-" when it does not apply. Filled once, at construction.
#pragma once
#include <cstdint>

struct DcgBaseNode;
class DcgFileSystemTree;

class DcgObjectInformation {
public:
    uint32_t operationType; // the tree's, 10 without a tree
    const char *name;
    char path[1024];
    char kind[51];
    char size[57];
    const char *managementClass; // the policy set's text, or "-"
    char created[33];
    char modified[33];
    char accessed[33];
    char backup[33]; // a server version's backup or archive date, or a server file space's last backup

    DcgObjectInformation(DcgBaseNode *node, void *link, DcgFileSystemTree *tree);
    virtual ~DcgObjectInformation() = default;
    DcgObjectInformation(const DcgObjectInformation &) = delete;
    DcgObjectInformation &operator=(const DcgObjectInformation &) = delete;

    void cgFillObjectInfo(DcgBaseNode *node, void *link, DcgFileSystemTree *tree);
    void cgFillVolInfo(DcgBaseNode *volume, DcgFileSystemTree *tree);
};
