// The train dialogs: the train form for a new train (command 371) and for
// an existing one (372 by line and number, 501 at the cursor), with its
// consist editor over the loaded vehicle groups, the train's picture, its
// timetable of six departures and six calls, and the commands on the
// train. The form checks every field in a fixed order; the first refusal
// shows its message and the form stays open with the focus on the field.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "sim/time_text.h"
#include "trains/train_system.h"
#include "vehicles/vehicle_library.h"

namespace velk {

enum : int {
  kTrainFormDialog = 340,
  kConsistDialog = 341,
  kTrainAskDialog = 342,
  kHelpTrainForm = 43510,
  kHelpConsistEditor = 43511,
  kHelpTrainAsk = 43512,
};

// Controls of the train form.
enum : int {
  kCtlHomeLine = 140,
  kCtlLine = 141,
  kCtlNumber = 142,
  kCtlHomeDepot = 143,
  kCtlMaxSpeed = 144,
  kCtlAccel = 145,
  kCtlDecel = 146,
  kCtlDwellMin = 147,
  kCtlDwellMax = 148,
  kCtlLead = 149,
  kCtlWaitLimit = 150,
  kCtlDepTime = 160,    // 160..165
  kCtlDepDepot = 166,   // 166..171
  kCtlCallTime = 172,   // 172..177
  kCtlCallDepot = 178,  // 178..183
  kCtlGroup = 200,      // drop list: category group 1..3
  kCtlCategory = 201,   // drop list: category 1..10
  kCtlClass = 202,      // drop list: vehicle class 1, 2, 4
  kCtlChecksWay = 203,  // ticked: flags2 bit 0x8 clear
  kCtlNoSplit = 204,    // ticked: flags2 bit 0x4
  kCtlPicture = 210,
  kCtlStatus = 211,
  kCtlPutOnLayout = 3,  // new train: OK and put it on the layout
  kCtlConsist = 220,
  kCtlDepotAction = 221,
  kCtlDelete = 222,
  kCtlStopContinue = 223,
  kCtlReverse = 224,
  kCtlRelease = 225,
  kCtlSplit = 226,
  kCtlPark = 227,
  kCtlManual = 228,
};

// Controls of the consist editor.
enum : int {
  kCtlVehicleList = 140,
  kCtlConsistList = 141,
  kCtlConsistPicture = 142,
  kCtlAppend = 150,
  kCtlTurn = 151,
  kCtlRemoveLast = 152,
  kCtlRemoveAll = 153,
  kCtlReverseAll = 154,
  kCtlTakeBack = 155,
  kCtlTurnState = 156,  // label: the orientation of the vehicle to append
};

// Controls of the line-and-number question.
enum : int { kCtlAskLine = 140, kCtlAskNumber = 141 };

// The form's fields as text; they live as long as the program, so a new
// train starts with the values of the previous one.
struct TrainFormFields {
  std::u16string homeLine, line, number, homeDepot;
  std::array<std::u16string, 6> depTime, depDepot, callTime, callDepot;
  std::u16string maxSpeed = u" 30.000", accel, decel, dwellMin = u" 20", dwellMax = u" 40", lead, waitLimit;
  int group = 0, category = 0, vehicleClass = 0;  // choices (value - 1; class 0, 1, 2 = 1, 2, 4)
  bool checksWay = true, noSplit = false;
};

struct TrainDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  TrainSystem& trains;
  VehicleLibrary& library;
  const TimeText& time;
  std::function<void(int topic)> help;
  // After a train changed (the views are redrawn).
  std::function<void()> changed;
  // The program-lifetime form fields and consist buffer.
  TrainFormFields& fields;
  std::vector<VehicleEntry>& consist;
};

// The program-lifetime state of the form.
TrainFormFields& trainFormFields();
std::vector<VehicleEntry>& trainConsistBuffer();

// Reads the form's fields into `out` (creation mode when `existing` is
// null, else edit mode for that train). Shows the message of the first
// refusal and returns the control to focus; 0 when every field is right.
int checkTrainForm(TrainDialogContext& ctx, const Train* existing, Train& out);

// The first free number of a line: the number after the lowest unbroken
// run from 1 (at most 99999), 0 when none is free.
int32_t firstFreeTrainNumber(const TrainSystem& trains, uint32_t line);

// The new-train form; true when a train was created.
bool runNewTrain(TrainDialogContext& ctx);
// The form of an existing train: 0 closed without change of identity, 1 the
// train was deleted or rebuilding failed, 2 the number changed, 3 storing
// the change failed.
int runEditTrain(TrainDialogContext& ctx, Train& train);
// Asks for a line and a number (0: every train of the line in turn) and
// edits them.
void runEditTrainsByNumber(TrainDialogContext& ctx);
// Field readers the train commands share with the form: a line name (0
// after its message; with `offerCreate` an unknown name may be created), a
// whole number with blanks around it, a depot reference as the form shows
// it, and the consist drawn into a picture control.
uint32_t readTrainLine(TrainDialogContext& ctx, const std::u16string& field, bool offerCreate);
bool readTrainNumber(std::u16string_view field, long& value);
std::u16string trainDepotText(const TrainDialogContext& ctx, uint16_t depot, uint16_t track);
bool paintTrainConsist(const TrainDialogContext& ctx, const std::vector<VehicleEntry>& vehicles, PaintRequest& r);
// Whether the train covers every one of its cells.
bool trainCoversAll(const Train& t);
// The consist editor on the buffer; true when accepted.
bool runConsistEditor(TrainDialogContext& ctx, const std::vector<VehicleEntry>* current);

}  // namespace velk
