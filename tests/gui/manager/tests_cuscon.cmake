# Tests of the manager area "cuscon".
