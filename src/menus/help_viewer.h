// The help viewer: the first screenful of HELP.DOC.

#ifndef QUIRE_MENUS_HELP_VIEWER_H_
#define QUIRE_MENUS_HELP_VIEWER_H_

namespace quire {

void HelpViewer();

}  // namespace quire

#endif  // QUIRE_MENUS_HELP_VIEWER_H_
