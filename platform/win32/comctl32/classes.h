// The window classes of comctl32, each registered by its own file.
#pragma once

bool register_tab_class();
