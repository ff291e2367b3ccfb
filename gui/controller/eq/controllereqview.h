#pragma once

class Amp2EqTableModel;
class PcEqGui;
class QTableView;

// Wires a controller channel's EQ plot, its EQ table and the channel's band
// model: the table shows the bands as columns through a transposing and a
// centring proxy with the controller's EQ delegate, the plot edits the model
// live, and hovering a band in either one marks it in the other.
void setUpControllerEqView(PcEqGui *plot, QTableView *view, Amp2EqTableModel *model);
