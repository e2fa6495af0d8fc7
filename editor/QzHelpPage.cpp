/*
 * Builds the help page once, in the constructor: it takes the effect's name and version from the
 * plug-in, lays them out with the two addresses and adds the controls that lead back. The hot spot
 * and the button both report hideTag to the listener, which does the switching of pages.
 */
#include "QzHelpPage.h"

#include "QzButton.h"
#include "QzEditedPlugin.h"
#include "QzHotSpot.h"
#include "QzTextLink.h"

#include <cstdio>

namespace
{

// The strip at the top that the return spot leaves to the texts and links.
constexpr CCoord cTopStrip = 35;

} // namespace

QzHelpPage::QzHelpPage(const CRect& size, CFrame* frame, CBitmap* picture,
                       CControlListener* listener, QzEditedPlugin& plugin,
                       const std::string& webAddress, const std::string& emailAddress,
                       std::int32_t hideTag, const CRect& backButtonRect)
    : QzPage(size, frame, picture, listener)
{
    char name[64] = {};
    plugin.getNameText(name);
    char version[48] = {};
    plugin.getVersionText(version);
    char mail[512] = {};
    // Stays empty without an address, so the loop below sets no link. Otherwise the name and
    // version become the subject, joined by %20, the URL form of a blank.
    if (!emailAddress.empty())
        std::snprintf(mail, sizeof(mail), "mailto:%s?subject=%s%%20%s", emailAddress.c_str(), name,
                      version);

    struct HelpText
    {
        CCoord left, top;
        const char* text;
        const char* link;
    };
    const HelpText shown[cNumOfTexts] = {{66, 2, name, nullptr},
                                         {66, 17, version, nullptr},
                                         {217, 2, webAddress.c_str(), webAddress.c_str()},
                                         {217, 17, emailAddress.c_str(), mail}};
    for (int i = 0; i < cNumOfTexts; ++i)
    {
        texts[i] = new QzTextLink(CRect(shown[i].left, shown[i].top, 0, -2), shown[i].text,
                                  kNormalFont, kBlackCColor, kNormalFace, kLeftText, true);
        if (shown[i].link != nullptr && shown[i].link[0] != 0)
            texts[i]->setLink(shown[i].link);
        addView(texts[i]);
    }
    // The spot starts at 35, below the texts, so that it does not cover the links.
    hideSpot = new QzHotSpot(CRect(0, cTopStrip, size.right, size.bottom), listener, hideTag);
    addView(hideSpot);
    backButton = new QzButton(backButtonRect, listener, hideTag, "Back");
    addView(backButton);
}
