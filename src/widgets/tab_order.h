#pragma once

class QWidget;

// Chains the Tab order of root's focusable descendants in the order their
// layouts place them (a widget's layout first, then the children it
// positions itself, in creation order). Qt chains widgets in the order they
// were made, so a section filled in after a load would come after the
// page's footer.
void chainTabOrderByLayout(QWidget *root);
