-- Accounts through the narrow functions, for every login of the program.
-- A workstation signed in with its clinic's own database login cannot read
-- stored passwords, nor see the accounts and clinics of others; the program
-- signs in, changes passwords, checks login names and signs clinics up
-- through these functions only. A login that may read stored passwords
-- anyway (the installer acting for the owner) is given every clinic's
-- accounts by them, as its own statements would.
-- Runs with search_path set to the schema.

-- Whether the caller may read stored passwords directly: the installer and
-- the owner may, the clinics and the sign-up login may not.
CREATE FUNCTION hs_reads_passwords() RETURNS BOOLEAN
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
    SELECT has_column_privilege(session_user, 'tcm."user"', 'pwd', 'SELECT')
$$;

-- The accounts with this login name the caller may sign in to: its own
-- clinic's, or any clinic's for a login that reads passwords anyway.
CREATE OR REPLACE FUNCTION hs_sign_in(p_login TEXT)
    RETURNS TABLE (id INTEGER, shopId INTEGER, shopName TEXT, name TEXT, userid TEXT,
                   pwd TEXT, role TEXT, type INTEGER)
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
    SELECT u.id, u.shopId, u.shopName, u.name, u.userid, u.pwd, u.role, u.type
    FROM "user" u
    WHERE u.userid = p_login
      AND (u.shopId = hs_clinic_shop() OR (hs_clinic_shop() IS NULL AND hs_reads_passwords()))
    ORDER BY u.id
$$;

-- Password change: replaces the stored value of the account with this login
-- name while it still equals p_old_pwd (the value hs_sign_in returned,
-- checked by the program against the typed old password). True when changed.
CREATE OR REPLACE FUNCTION hs_change_password(p_login TEXT, p_old_pwd TEXT, p_new_pwd TEXT)
    RETURNS BOOLEAN
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
BEGIN
    IF p_new_pwd IS NULL OR p_new_pwd = '' THEN
        RETURN FALSE;
    END IF;
    UPDATE "user" SET pwd = p_new_pwd
    WHERE userid = p_login AND pwd = p_old_pwd
      AND (shopId = hs_clinic_shop() OR (hs_clinic_shop() IS NULL AND hs_reads_passwords()));
    RETURN FOUND;
END
$$;

-- Whether any clinic has an account with this login name (login names are
-- unique across clinics, and a clinic sees only its own accounts).
CREATE FUNCTION hs_login_taken(p_login TEXT) RETURNS BOOLEAN
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
    SELECT EXISTS (SELECT 1 FROM "user" WHERE userid = p_login)
$$;

-- Sign-up of a new clinic: its row, its first account (type 1) and the
-- template clinic's acupuncture items and herbal pieces (without stock or
-- supplier), all or nothing. Returns the new clinic's id; -1 when a clinic
-- of this name and telephone is signed up already; 0 when the login name is
-- taken (by any clinic) or a value is missing.
DROP FUNCTION hs_sign_up(TEXT, TEXT, TEXT, TEXT, TEXT, TEXT);
CREATE FUNCTION hs_sign_up(p_shop_name TEXT, p_contact_name TEXT, p_tel TEXT,
                           p_address TEXT, p_login TEXT, p_pwd TEXT)
    RETURNS INTEGER
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
DECLARE
    new_shop INTEGER;
BEGIN
    IF coalesce(p_shop_name, '') = '' OR coalesce(p_login, '') = ''
       OR coalesce(p_pwd, '') = '' THEN
        RETURN 0;
    END IF;
    -- Sign-ups are rare: one at a time, so a second one of the same clinic
    -- or login name waits and then sees the first.
    PERFORM pg_advisory_xact_lock(hashtext('hs_sign_up'));
    IF EXISTS (SELECT 1 FROM shop WHERE name = p_shop_name AND tel = p_tel) THEN
        RETURN -1;
    END IF;
    IF EXISTS (SELECT 1 FROM "user" WHERE userid = p_login) THEN
        RETURN 0;
    END IF;
    INSERT INTO shop (name, contactName, tel, address)
        VALUES (p_shop_name, p_contact_name, p_tel, p_address)
        RETURNING id INTO new_shop;
    INSERT INTO "user" (shopId, shopName, name, userid, pwd, address, type)
        VALUES (new_shop, p_shop_name, p_contact_name, p_login, p_pwd, p_address, 1);
    INSERT INTO ope_shop (shopId, OpeId, name, Pinyin, price, disPrice, disDt1, disDt2,
                          times, class, strLen)
        SELECT new_shop, OpeId, name, Pinyin, price, disPrice, disDt1, disDt2, times,
               class, strLen
        FROM ope_shop WHERE shopId = 1 AND class = '针灸';
    INSERT INTO herb_shop (shopId, type, Id, name, pinyin, price, Unit, dosage, useway,
                           spec, stock, classid, sbf, toxicity, taboo, bigUnit, supplier,
                           flag, strLen)
        SELECT new_shop, type, Id, name, pinyin, price, Unit, dosage, useway, spec, 0,
               classid, sbf, toxicity, taboo, bigUnit, '', flag, strLen
        FROM herb_shop WHERE shopId = 1 AND classid = 1;
    RETURN new_shop;
END
$$;

REVOKE ALL ON FUNCTION hs_reads_passwords() FROM PUBLIC;
REVOKE ALL ON FUNCTION hs_login_taken(TEXT) FROM PUBLIC;
REVOKE ALL ON FUNCTION hs_sign_up(TEXT, TEXT, TEXT, TEXT, TEXT, TEXT) FROM PUBLIC;

-- A visit belongs to a patient and a doctor of its own clinic.
CREATE UNIQUE INDEX ux_pat_shop_id ON pat (shopId, PatId);
CREATE UNIQUE INDEX ux_user_shop_id ON "user" (shopId, id);
-- Every new or changed visit is held to it. Visits already stored are
-- checked too; where some do not fit (written by an older version), the keys
-- stay in force for new rows and the server names the old ones in a notice.
ALTER TABLE his_reg_a
    ADD CONSTRAINT fk_his_reg_a_patient FOREIGN KEY (shopId, patId) REFERENCES pat (shopId, PatId)
        NOT VALID,
    ADD CONSTRAINT fk_his_reg_a_doctor FOREIGN KEY (shopId, drId) REFERENCES "user" (shopId, id)
        NOT VALID;
DO $$
BEGIN
    ALTER TABLE his_reg_a VALIDATE CONSTRAINT fk_his_reg_a_patient;
    ALTER TABLE his_reg_a VALIDATE CONSTRAINT fk_his_reg_a_doctor;
EXCEPTION WHEN foreign_key_violation THEN
    RAISE WARNING 'visits without a patient or doctor of their clinic: %', SQLERRM;
END
$$;
