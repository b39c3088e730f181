#include "editor/links/WebLinkButton.h"

#include "editor/links/WebLinks.h"

void WebLinkButton::clicked()
{
    WebLinks::open (getURL());
}
