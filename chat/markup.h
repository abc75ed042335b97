// Shows the chat markup the module writes ([B]..[/B], [COLOR=#rrggbb]..
// [/COLOR]) on a terminal: bold as bold, colours as colours. Anything that
// is not one of those tags stays as it was typed.
#pragma once

#include <string>
#include <string_view>

namespace talorvex::chat {

std::string renderMarkup(std::string_view text);

}  // namespace talorvex::chat
