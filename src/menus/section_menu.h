// The full-screen section menu: its colours, banner, layouts, picture, key
// loop and quit question.

#ifndef QUIRE_MENUS_SECTION_MENU_H_
#define QUIRE_MENUS_SECTION_MENU_H_

#include <cstdint>

namespace quire {

extern uint8_t SelectedSection;  // Kept from one opening to the next.

enum class MenuResult { Chosen, Cancelled };

// Shows the menu and lets the reader choose; on a choice TopLine becomes the
// section's first line. Ends the program on a quit. Redraws the viewer after.
void SectionMenu();
MenuResult ChooseSection();

}  // namespace quire

#endif  // QUIRE_MENUS_SECTION_MENU_H_
