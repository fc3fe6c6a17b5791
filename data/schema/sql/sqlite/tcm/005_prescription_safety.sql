-- The degree of a catalogue piece's pregnancy taboo: 禁用 (孕妇禁用) or 慎用
-- (孕妇慎用); empty for the others and for clinics' own items. The prescription's
-- safety check names the rule it applies and, for a woman of child-bearing age,
-- asks about pregnancy before a piece forbidden in pregnancy is used.
ALTER TABLE herb_shop ADD COLUMN pregnancy TEXT;

-- Each "仍然使用" of the prescription's safety confirmation, kept with its visit:
-- who (the signed-in account), when, and the finding with its rule. Rows are only
-- added; a visit's rows stay when the visit is saved again.
CREATE TABLE visit_override (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    shopId INTEGER NOT NULL,
    outpatNum TEXT NOT NULL,
    confirmedAt TIMESTAMP NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')),
    userId TEXT,
    userName TEXT,
    finding TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ix_visit_override_shop_visit ON visit_override (shopId, outpatNum);
