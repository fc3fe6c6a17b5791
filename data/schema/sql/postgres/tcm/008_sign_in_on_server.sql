-- Passwords are checked by the server. A workstation asks for the salt and
-- cost of an account (hs_sign_in_method), derives the key of the typed
-- password with them (PBKDF2-HMAC-SHA256, or the cipher text for rows of old
-- versions) and hands it to hs_sign_in, which compares and returns the
-- account only when it matches. No stored value ever leaves the server.
--
-- Stored forms:
--   $pbkdf2-sha256$i=N$SALT$KEY          made by a workstation (readable)
--   $pbkdf2-sha256-sealed$i=N$SALT$H     H = SHA-256 of KEY, base64: what the
--                                        server keeps, so a copy of the table
--                                        gives nobody a key to sign in with
--   upper-case hex                       cipher text of older versions
-- The server seals the first form when it stores or checks it.
--
-- Repeated failures: after 5 wrong passwords in a row an account takes no
-- sign-in for 5 minutes (each further failure starts the 5 minutes again);
-- a right password ends the count. The failures are counted per login name
-- in an owner-only table, so no clinic can read or reset them, and a clinic
-- reaches only its own accounts.
--
-- The stored password and the account type are written only through these
-- functions (column rights of the installation tools).
-- Runs with search_path set to the schema.

-- lockedUntil: seconds since 1970 (UTC), as on the embedded database.
CREATE TABLE hs_sign_in_failure (
    userid TEXT NOT NULL PRIMARY KEY,
    failures INTEGER NOT NULL,
    lockedUntil BIGINT
);

-- The sealed form of a workstation's hash; other values as they are, and
-- NULL for a value that is neither a hash nor cipher text.
CREATE FUNCTION hs_seal_password(p_pwd TEXT) RETURNS TEXT
    LANGUAGE plpgsql IMMUTABLE
    SET search_path = tcm, pg_temp
AS $$
DECLARE
    parts TEXT[];
BEGIN
    IF p_pwd ~ '^\$pbkdf2-sha256-sealed\$i=[0-9]{4,8}\$[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]{44}$' THEN
        RETURN p_pwd;
    END IF;
    IF p_pwd ~ '^\$pbkdf2-sha256\$i=[0-9]{4,8}\$[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]{44}$' THEN
        parts := string_to_array(p_pwd, '$');
        RETURN '$pbkdf2-sha256-sealed$' || parts[3] || '$' || parts[4] || '$'
            || encode(sha256(decode(parts[5], 'base64')), 'base64');
    END IF;
    IF p_pwd ~ '^([0-9A-F]{32})+$' THEN
        RETURN p_pwd;
    END IF;
    RETURN NULL;
END
$$;

-- Whether a workstation's key matches a stored value (either hash form, or
-- cipher text compared as it is).
CREATE FUNCTION hs_key_matches(p_stored TEXT, p_key TEXT) RETURNS BOOLEAN
    LANGUAGE plpgsql IMMUTABLE
    SET search_path = tcm, pg_temp
AS $$
DECLARE
    parts TEXT[];
BEGIN
    IF p_stored IS NULL OR p_key IS NULL OR p_key = '' OR length(p_key) > 1000 THEN
        RETURN FALSE;
    END IF;
    IF p_stored LIKE '$pbkdf2-sha256-sealed$%' THEN
        parts := string_to_array(p_stored, '$');
        IF p_key !~ '^[A-Za-z0-9+/=]{44}$' THEN
            RETURN FALSE;
        END IF;
        RETURN encode(sha256(decode(p_key, 'base64')), 'base64') = parts[5];
    END IF;
    IF p_stored LIKE '$pbkdf2-sha256$%' THEN
        parts := string_to_array(p_stored, '$');
        RETURN p_key = parts[5];
    END IF;
    RETURN p_key = p_stored;
END
$$;

-- The account this login name signs in to, for the caller: its own clinic's,
-- or any clinic's for a login that reads passwords anyway (the installer).
CREATE FUNCTION hs_account_of(p_login TEXT) RETURNS "user"
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
    SELECT u.* FROM "user" u
    WHERE u.userid = p_login
      AND (u.shopId = hs_clinic_shop() OR (hs_clinic_shop() IS NULL AND hs_reads_passwords()))
    ORDER BY u.id LIMIT 1
$$;

-- How to derive the key of a typed password for this account: the PBKDF2
-- cost and salt (base64), or cost 0 for cipher text. No row: no such account.
CREATE FUNCTION hs_sign_in_method(p_login TEXT)
    RETURNS TABLE (iterations INTEGER, salt TEXT)
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
DECLARE
    acc "user";
    parts TEXT[];
BEGIN
    acc := hs_account_of(p_login);
    IF acc.id IS NULL THEN
        RETURN;
    END IF;
    IF acc.pwd LIKE '$pbkdf2-sha256%' THEN
        parts := string_to_array(acc.pwd, '$');
        iterations := substr(parts[3], 3)::INTEGER;
        salt := parts[4];
    ELSE
        iterations := 0;
        salt := '';
    END IF;
    RETURN NEXT;
END
$$;

-- Checks a key and counts the outcome. status 0: signed in (the account's
-- values follow; oldForm: the stored value is cipher text, which the
-- workstation replaces by a hash); 1: wrong password; 2: the account takes
-- no sign-in for waitSeconds more. No row: no such account.
CREATE FUNCTION hs_check_key(p_login TEXT, p_key TEXT)
    RETURNS TABLE (status INTEGER, waitSeconds INTEGER, id INTEGER, shopId INTEGER,
                   shopName TEXT, name TEXT, userid TEXT, role TEXT, type INTEGER,
                   oldForm BOOLEAN)
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
#variable_conflict use_column
DECLARE
    acc "user";
    fail hs_sign_in_failure;
BEGIN
    acc := hs_account_of(p_login);
    IF acc.id IS NULL THEN
        RETURN;
    END IF;
    SELECT * INTO fail FROM hs_sign_in_failure f WHERE f.userid = acc.userid FOR UPDATE;
    IF fail.lockedUntil IS NOT NULL AND fail.lockedUntil > extract(epoch FROM now()) THEN
        status := 2;
        waitSeconds := ceil(fail.lockedUntil - extract(epoch FROM now()))::INTEGER;
        RETURN NEXT;
        RETURN;
    END IF;
    IF NOT hs_key_matches(acc.pwd, p_key) THEN
        INSERT INTO hs_sign_in_failure AS f (userid, failures, lockedUntil)
            VALUES (acc.userid, 1, NULL)
            ON CONFLICT ON CONSTRAINT hs_sign_in_failure_pkey DO UPDATE SET failures = f.failures + 1,
                lockedUntil = CASE WHEN f.failures + 1 >= 5
                                   THEN floor(extract(epoch FROM now()))::BIGINT + 300 END
            RETURNING f.* INTO fail;
        status := CASE WHEN fail.lockedUntil IS NULL THEN 1 ELSE 2 END;
        waitSeconds := CASE WHEN fail.lockedUntil IS NULL THEN 0 ELSE 300 END;
        RETURN NEXT;
        RETURN;
    END IF;
    DELETE FROM hs_sign_in_failure f WHERE f.userid = acc.userid;
    IF acc.pwd LIKE '$pbkdf2-sha256$%' THEN
        UPDATE "user" u SET pwd = hs_seal_password(acc.pwd) WHERE u.id = acc.id;
    END IF;
    status := 0;
    waitSeconds := 0;
    id := acc.id;
    shopId := acc.shopId;
    shopName := acc.shopName;
    name := acc.name;
    userid := acc.userid;
    role := acc.role;
    type := acc.type;
    oldForm := acc.pwd NOT LIKE '$pbkdf2-sha256%';
    RETURN NEXT;
END
$$;

-- Sign-in: the account when the key matches; never a stored value.
DROP FUNCTION hs_sign_in(TEXT);
CREATE FUNCTION hs_sign_in(p_login TEXT, p_key TEXT)
    RETURNS TABLE (status INTEGER, waitSeconds INTEGER, id INTEGER, shopId INTEGER,
                   shopName TEXT, name TEXT, userid TEXT, role TEXT, type INTEGER,
                   oldForm BOOLEAN)
    LANGUAGE sql VOLATILE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
    SELECT * FROM hs_check_key(p_login, p_key)
$$;

-- Password change: a new workstation hash for the account, when the key of
-- the old password matches (counted like a sign-in). 1 changed, 0 wrong old
-- password or no such account, -1 the account takes no sign-in for now, -2
-- the new value is not a hash.
DROP FUNCTION hs_change_password(TEXT, TEXT, TEXT);
CREATE FUNCTION hs_change_password(p_login TEXT, p_old_key TEXT, p_new_pwd TEXT)
    RETURNS INTEGER
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
DECLARE
    checked RECORD;
    sealed TEXT := hs_seal_password(p_new_pwd);
BEGIN
    IF sealed IS NULL OR sealed NOT LIKE '$pbkdf2-sha256-sealed$%' THEN
        RETURN -2;
    END IF;
    SELECT * INTO checked FROM hs_check_key(p_login, p_old_key);
    IF checked.status IS NULL OR checked.status = 1 THEN
        RETURN 0;
    END IF;
    IF checked.status = 2 THEN
        RETURN -1;
    END IF;
    UPDATE "user" u SET pwd = sealed WHERE u.id = checked.id;
    RETURN 1;
END
$$;

-- The staff page sets the password of an account of the caller's own clinic
-- (a new account, or a changed password): a workstation hash only. Fails
-- (and with it the staff page's transaction) otherwise.
CREATE FUNCTION hs_set_password(p_login TEXT, p_new_pwd TEXT) RETURNS VOID
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
DECLARE
    acc "user";
    sealed TEXT := hs_seal_password(p_new_pwd);
BEGIN
    IF sealed IS NULL OR sealed NOT LIKE '$pbkdf2-sha256-sealed$%' THEN
        RAISE EXCEPTION 'a password is stored as a hash only';
    END IF;
    acc := hs_account_of(p_login);
    IF acc.id IS NULL THEN
        RAISE EXCEPTION 'no account % in this clinic', p_login;
    END IF;
    UPDATE "user" u SET pwd = sealed WHERE u.id = acc.id;
    DELETE FROM hs_sign_in_failure f WHERE f.userid = acc.userid;
END
$$;

-- Hashes stored so far are sealed now (they stay readable: the server checks
-- the same key against them). A new clinic's first account is sealed at its
-- first sign-in.
UPDATE "user" SET pwd = hs_seal_password(pwd)
WHERE pwd LIKE '$pbkdf2-sha256$%' AND hs_seal_password(pwd) IS NOT NULL;
