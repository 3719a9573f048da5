#pragma once

class QMenu;
class WalkSettings;

// The walk's settings as menu entries (翻页间隔 with its choices, 出错时自动重试), kept in the settings as
// they are chosen.
void addWalkSettingsEntries(QMenu &menu, WalkSettings &settings);
