// The editor's help page: the full-window picture that documents every
// parameter, with four texts at its top (the effect's name, its version,
// the web address and the e-mail address, both linked) and a hot spot over
// everything below them that returns to the main page, as does its "Back"
// button.
// User-interface thread. The page owns its controls; it lives from the
// editor's open to its close.
#pragma once

#include "QzPage.h"

#include <cstdint>
#include <string>

class QzButton;
class QzEditedPlugin;
class QzHotSpot;
class QzTextLink;

class QzHelpPage : public QzPage
{
public:
    static constexpr int cNumOfTexts = 4;

    // A hidden page of size with the picture as background; the hot spot
    // and the "Back" button at backButton report to listener with hideTag.
    // An empty address is neither shown nor linked.
    QzHelpPage(const CRect& size, CFrame* frame, CBitmap* picture, CControlListener* listener,
               QzEditedPlugin& plugin, const std::string& webAddress,
               const std::string& emailAddress, std::int32_t hideTag, const CRect& backButton);

    QzTextLink* getText(int i) const { return texts[i]; }
    QzHotSpot* getHideSpot() const { return hideSpot; }
    QzButton* getBackButton() const { return backButton; }

private:
    QzTextLink* texts[cNumOfTexts] = {};
    QzHotSpot* hideSpot = nullptr;
    QzButton* backButton = nullptr;
};
