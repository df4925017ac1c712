// The three-line push button: the button (in a column of its own in the icon variants, kept at the top) and
// the column of three labels taking the free width.
#include "client/unx/motif/mot3line.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/motapp.h"

Motif3LinePushButton::Motif3LinePushButton(MotifComponent *parent, const char *name, const char *text1,
                                           const char *text2, const char *text3, MotifButtonCallback fn, void *data)
    : MotifLineForm(parent, name, 'R', 0), buttonP(nullptr), formlabel(nullptr), labels{}, callback(fn),
      clientData(data)
{
    const char *texts[3] = {text1, text2, text3};
    labelColumn(texts, nullptr);
    buttonP = new ("mot3line.cpp", "MotifPushButton", "button") MotifPushButton(this, nullptr, " ", fn, data);
    if (buttonP) *this += buttonP;
    if (formlabel) *this += formlabel;
    Arrange(1);
    manage();
}

Motif3LinePushButton::Motif3LinePushButton(MotifComponent *parent, const char *name, MotifApplication *app,
                                           const char *icon, const char *text1, const char *text2, const char *text3,
                                           MotifButtonCallback fn, void *data)
    : MotifLineForm(parent, name, 'R', 0), buttonP(nullptr), formlabel(nullptr), labels{}, callback(fn),
      clientData(data)
{
    MotifLineForm *column = nullptr;
    addColumnForm(column, "buttonColumn");
    if (column)
        iconButtonColumn(column, new ("mot3line.cpp", "MotifIconButton", "button")
                                     MotifIconButton(column, nullptr, icon, app, fn, data));
    const char *texts[3] = {text1, text2, text3};
    labelColumn(texts, nullptr);
    finishIconVariant(app);
}

Motif3LinePushButton::Motif3LinePushButton(MotifComponent *parent, const char *name, MotifApplication *app,
                                           const char *icon, int message1, int message2, int message3,
                                           MotifButtonCallback fn, void *data)
    : MotifLineForm(parent, name, 'R', 0), buttonP(nullptr), formlabel(nullptr), labels{}, callback(fn),
      clientData(data)
{
    MotifLineForm *column = nullptr;
    addColumnForm(column, "buttonColumn");
    if (column)
        iconButtonColumn(column, new ("mot3line.cpp", "MotifIconButton", "button")
                                     MotifIconButton(column, nullptr, icon, app, fn, data));
    const int messages[3] = {message1, message2, message3};
    labelColumn(nullptr, messages);
    finishIconVariant(app);
}

Motif3LinePushButton::Motif3LinePushButton(MotifComponent *parent, const char *name, MotifApplication *app,
                                           const char *icon, const char *armedIcon, const char *insensitiveIcon,
                                           int message1, int message2, int message3, MotifButtonCallback fn, void *data)
    : MotifLineForm(parent, name, 'R', 0), buttonP(nullptr), formlabel(nullptr), labels{}, callback(fn),
      clientData(data)
{
    MotifLineForm *column = nullptr;
    addColumnForm(column, "buttonColumn");
    if (column)
        iconButtonColumn(column, new ("mot3line.cpp", "MotifIconButton", "button")
                                     MotifIconButton(column, nullptr, icon, armedIcon, insensitiveIcon, app, fn, data));
    const int messages[3] = {message1, message2, message3};
    labelColumn(nullptr, messages);
    finishIconVariant(app);
}

Motif3LinePushButton::~Motif3LinePushButton() = default;

// The button at the top of its column, a stretching space below it.
void Motif3LinePushButton::iconButtonColumn(MotifLineForm *column, MotifPushButton *button)
{
    buttonP = button;
    if (button) *column += button;
    column->addSpace(1);
    column->Arrange(-2);
}

void Motif3LinePushButton::labelColumn(const char *const texts[3], const int *messages)
{
    formlabel = new ("mot3line.cpp", "MotifLineForm", "formlabel") MotifLineForm(this, nullptr, 'C', 0);
    if (!formlabel) return;
    for (int i = 0; i < 3; ++i) {
        labels[i] = texts ? new ("mot3line.cpp", "MotifLabel", "label") MotifLabel(formlabel, nullptr, texts[i], 'L')
                          : new ("mot3line.cpp", "MotifLabel", "label")
                                MotifLabel(formlabel, nullptr, messages[i], 'L');
        if (labels[i]) *formlabel += labels[i];
    }
    formlabel->Arrange(-1);
}

void Motif3LinePushButton::finishIconVariant(MotifApplication *app)
{
    if (formlabel) *this += formlabel;
    Arrange(1);
    setBorderAndMargin(0, app ? app->getAverageCharWidth() / 2 : 0);
    manage();
}

void Motif3LinePushButton::setText(int index, const char *text)
{
    if (index >= 0 && index <= 2 && labels[index]) labels[index]->setLabel(text);
}

void Motif3LinePushButton::setCallback(MotifButtonCallback fn, void *data)
{
    callback = fn;
    clientData = data;
    if (buttonP) buttonP->setCallback(fn, data);
}
