#pragma once
// The pictures of a pane's title-strip states, drawn here: slot 1
// recording (a red dot), slot 2 talking (a microphone), slot 3 alarm (a
// warning triangle). Only states that are on are shown.
class QObject;
class TImageList;

TImageList* MakePaneStateImages(QObject* parent);
