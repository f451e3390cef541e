#pragma once

#include <FL/Enumerations.H>

// The label type of a pull-down menu item that has a shortcut. FLTK sizes a menu to its widest
// label plus the widest shortcut with only a few pixels between them, and a check box takes a
// few pixels more than it is measured at, so "Watch Scene File" ran into its "Alt+W". This
// type draws the label as a plain one but measures it two font sizes wider, which keeps that
// much room between every label and the shortcut column.
Fl_Labeltype menuLabelWithShortcut();
