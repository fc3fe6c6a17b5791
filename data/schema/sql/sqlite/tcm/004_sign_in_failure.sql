-- Repeated wrong passwords: after 5 in a row an account takes no sign-in for
-- 5 minutes (each further failure starts the 5 minutes again); a right
-- password ends the count. lockedUntil: seconds since 1970 (UTC).

CREATE TABLE hs_sign_in_failure (
    userid TEXT NOT NULL PRIMARY KEY,
    failures INTEGER NOT NULL,
    lockedUntil INTEGER
);
