/* A small application of the programming interface written from its public header alone, as most applications
 * are: it never hands its argument vector to vrkSetUp. Each mode prints what the calls answered.
 *
 *     apiclient generate PASSWORD NEWPASSWORD   first sign-on under PASSWORDACCESS GENERATE with the password,
 *                                               a password change, and a second sign-on with the stored one
 *     apiclient owner NODE PASSWORD LENGTH      an archive query for an owner of LENGTH characters
 *     apiclient init NODE PASSWORD              vrkInit alone, with the text of its code */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "vrkapi.h"

static vrkHandle handle;

/* Prints the call's code with its text. */
static int said(const char *what, int rc)
{
    static char text[VRK_RCMSG_SIZE];
    if (vrkRCMsg(handle, (int16_t)rc, text) != 0 && text[0] == '\0') strcpy(text, "(no text)");
    printf("%s: rc %d: %s\n", what, rc, text);
    return rc;
}

static int signOn(const char *node, const char *password)
{
    apiLevelRec level;
    vrkQueryApiVersion(&level);
    return vrkInit(&handle, &level, node, NULL, password, "APICLIENT", NULL, NULL);
}

static int generate(const char *password, const char *fresh)
{
    setUpRec setUp;
    /* The first sign-on sets up implicitly; the second under an explicit set-up that has no argument vector. */
    if (said("first vrkInit", signOn(NULL, password)) != 0) return 1;
    if (said("vrkChangePW", vrkChangePW(handle, password, fresh)) != 0) return 1;
    if (said("vrkTerminate", vrkTerminate(handle)) != 0) return 1;
    memset(&setUp, 0, sizeof setUp);
    setUp.version = setUpRecVersion;
    setUp.argv = NULL;
    if (said("vrkSetUp", vrkSetUp(0, &setUp)) != 0) return 1;
    if (said("second vrkInit", signOn(NULL, NULL)) != 0) return 1;
    if (said("vrkTerminate", vrkTerminate(handle)) != 0) return 1;
    return said("vrkCleanUp", vrkCleanUp(0)) != 0;
}

static int ownerQuery(const char *node, const char *password, size_t length)
{
    objName name;
    archQueryRec query;
    char *owner = malloc(length + 1);
    int rc;
    if (!owner) return 1;
    memset(owner, 'o', length);
    owner[length] = '\0';
    if (said("vrkInit", signOn(node, password)) != 0) return 1;
    memset(&name, 0, sizeof name);
    strcpy(name.fs, "/app");
    strcpy(name.hl, "/*");
    strcpy(name.ll, "/*");
    name.objType = VRK_OBJ_ANY;
    memset(&query, 0, sizeof query);
    query.version = archQueryRecVersion;
    query.objName = &name;
    query.owner = owner;
    query.insDateUpper.year = 65535;
    query.expDateUpper.year = 65535;
    query.descr = "*";
    rc = said("vrkBeginQuery", vrkBeginQuery(handle, VRK_QUERY_ARCHIVE, &query));
    if (rc == 0) said("vrkEndQuery", vrkEndQuery(handle));
    free(owner);
    said("vrkTerminate", vrkTerminate(handle));
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "generate") == 0) return generate(argv[2], argv[3]);
    if (argc == 5 && strcmp(argv[1], "owner") == 0) return ownerQuery(argv[2], argv[3], (size_t)atol(argv[4]));
    if (argc == 4 && strcmp(argv[1], "init") == 0) {
        int rc = said("vrkInit", signOn(argv[2], argv[3]));
        if (rc == 0) said("vrkTerminate", vrkTerminate(handle));
        return 0;
    }
    fprintf(stderr, "usage: %s generate PASSWORD NEWPASSWORD | owner NODE PASSWORD LENGTH | init NODE PASSWORD\n",
            argv[0]);
    return 2;
}
