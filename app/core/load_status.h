#pragma once

#include "app/core/knowledge_loads.h"

#include <QString>

namespace hs {

// The three knowledge loads of the main window's loading panel and what each
// label shows. Tag 10 marks a label that failed and reloads on a click.
enum class LoadKind { BaseData = 0, Herb = 1, AI = 2 };

struct LoadLabelState
{
    QString text;
    int tag = 0;
};

// "读取【基础数据】..." and so on, while a load runs.
QString LoadProgressText(LoadKind kind);

// The label after a load: done shows the tick; an error or a false result
// shows the failure text and tag 10. A failed reload leaves the label as it was.
LoadLabelState NextLoadLabel(LoadKind kind, KnowledgeLoads::Outcome outcome, bool reload,
                             const LoadLabelState &current);

// True when the panel may go: no label is marked failed.
bool LoadsAllDone(const LoadLabelState (&labels)[3]);

} // namespace hs
