-- One archive run at a time: a run holds a lock on this table for as long as
-- it moves visits. Only the owner reaches it, so no clinic can take (or
-- hold) the lock. The row says which year is being moved, for the message
-- of a second run.
-- Runs with search_path set to the schema.

CREATE TABLE hs_archive_run (
    id INTEGER NOT NULL PRIMARY KEY,
    year INTEGER,
    startedAt TIMESTAMP
);
INSERT INTO hs_archive_run (id) VALUES (1);

-- The administrator's limits for the clinics' use of the server (owner-only;
-- hengsu-admin clinic limits shows and changes them):
--   clinicConnections  sessions one clinic's database login may hold at once
--   signUpConnections  sessions of the sign-up login
--   signUpsPerHour     new clinics the server signs up in one hour
CREATE TABLE hs_setting (
    name TEXT NOT NULL PRIMARY KEY,
    value INTEGER NOT NULL
);
INSERT INTO hs_setting (name, value) VALUES
    ('clinicConnections', 20), ('signUpConnections', 3), ('signUpsPerHour', 10);
