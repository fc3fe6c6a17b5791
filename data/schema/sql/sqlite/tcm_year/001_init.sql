-- One earlier year's visits: the layout of tcm.his_reg_a, unchanged.

CREATE TABLE his_reg_a (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    outpatNum TEXT NOT NULL,
    shopId INTEGER NOT NULL,
    patId INTEGER,
    drId INTEGER,
    clinicTimes INTEGER,
    tcmDisease TEXT,
    symIds TEXT,
    prContent TEXT,
    fee NUMERIC,
    returnPhone TEXT,
    wrDate TIMESTAMP NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'))
);
CREATE UNIQUE INDEX ux_his_reg_a_outpatnum ON his_reg_a (outpatNum);
CREATE INDEX ix_his_reg_a_shop_date ON his_reg_a (shopId, wrDate);
CREATE INDEX ix_his_reg_a_pat ON his_reg_a (patId, wrDate);
