// The pupil and call dialogs that the document opens or asks, each as a model class that
// runs without a window; their windows are in pupildialogs/ui.
#pragma once

#include "pupildialogs/BlockedParents.h"
#include "pupildialogs/ContactAttempts.h"
#include "pupildialogs/FilterPage.h"
#include "pupildialogs/SelectPupils.h"
#include "pupildialogs/SelectSession.h"
#include "pupildialogs/StopCall.h"
